// Services. Owner: "Echo" published to a loaded library service (delivered
// to the service that owns the event, then to its handler), beside the same
// handler subscribed to the action itself. FirstEvent: the first event to
// an unloaded service (its library opened, the initialise function looked
// up and called, the event delivered), beside a bare dlopen, dlsym, call
// and dlclose of the same library.
#include <KivBinary.h>
#include <KivConfiguration.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivTagManager.h>
#include <KivXMLParser.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "collections/KivROrderedSet.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"
#include "services/KivServiceInternals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivRXMLParser.h"
#include "xml/KivTagBuiltin.h"

namespace {

// Times the two routes by which an event reaches the Echo handler, and then the loading of the
// handler's library. configure parses a small XML text and installs it as the process
// configuration, from which the service is looked up by its tag. The service set on the event's
// object picks the route: the Echo tag names the owning service, while 0 leaves the event to the
// dispatcher's subscribers. The benchmarks that install a configuration replace it with an empty
// one at the end. main brings up and tears down the needed parts of the library by hand.
long tag(char const *name) { return KivProcess::nameToTag(KivString(name)); }

// Makes the services the process configuration (a trusted parse).
void configure(std::string const &services) {
  std::string const xml = "<Config><Services dt=\"Services\">" + services + "</Services></Config>";
  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  kivDOMReal<KivRXMLParser>(parser)->_setTrusted(1);
  KivBinary in(KivFactory::getObjectStatic(kivClassBinary, 0L));
  std::vector<signed char> bytes(xml.begin(), xml.end());
  in.write(bytes.data(), 0, static_cast<long>(bytes.size()));
  in.close();
  KivDOMDocument d = parser.buildObjects(in);
  KivProcess::setConfiguration(KivConfiguration(d.getDocumentElement()));
}

std::string echoService() {
  return std::string("<Echo dt=\"Service\"><Library>") + KIV_ECHO_LIBRARY +
         "</Library><Fname version=\"1\">EchoInit</Fname></Echo>";
}

KivEvent echoEvent(long owner) {
  KivDOMElement object = KivFactory::getDefaultDoc().createElement(KivString("Note"));
  object.setService(owner);
  return KivEvent(KivString("Echo"), object);
}

void BM_ServiceOwnerDelivery(benchmark::State &state) {
  configure(echoService());
  KivEvent event = echoEvent(tag("Echo"));
  // Loads the library ahead of the timed loop, which then measures delivery alone. Without a
  // response no handler has answered, and the figures would mean nothing.
  event.publish();
  if (event.getResponse().getRealObj() == nullptr) state.SkipWithError("the service did not load");
  for (auto _ : state) event.publish();
  KivProcess::setConfiguration(KivConfiguration());
}
BENCHMARK(BM_ServiceOwnerDelivery);

void BM_HandlerSubscribedDirectly(benchmark::State &state) {
  configure(echoService());
  KivService echo = KivProcess::getServiceFromID(tag("Echo"));
  // Comes before getHandler because the handler belongs to the loaded service, and no owned event
  // arrives here to cause the load.
  echo.init();
  KivObject handler(echo.getHandler());
  KivProcess::getDispatcher().subscribe(handler, tag("Echo"));
  KivEvent event = echoEvent(0);
  event.publish();
  if (event.getResponse().getRealObj() == nullptr) state.SkipWithError("no answer");
  for (auto _ : state) event.publish();
  // The subscription was made with the dispatcher, not through the configuration, so it is taken
  // back separately.
  KivProcess::getDispatcher().unsubscribe(handler, tag("Echo"));
  KivProcess::setConfiguration(KivConfiguration());
}
BENCHMARK(BM_HandlerSubscribedDirectly);

void BM_ServiceFirstEvent(benchmark::State &state) {
  configure(echoService());
  KivService echo = KivProcess::getServiceFromID(tag("Echo"));
  KivEvent event = echoEvent(tag("Echo"));
  for (auto _ : state) {
    // The one timed step. Each pass ends with the service unloaded, so this publish has to load it
    // again.
    event.publish();
    state.PauseTiming();
    if (event.getResponse().getRealObj() == nullptr)
      state.SkipWithError("the service did not load");
    // Unloaded again: no handler, no module.
    echo.destroy();
    // Has to follow destroy: the handler's code lives in the module, so the handler must be gone
    // before the module is.
    kivServiceFreeModule(echo);
    state.ResumeTiming();
  }
  KivProcess::setConfiguration(KivConfiguration());
}
BENCHMARK(BM_ServiceFirstEvent)->Unit(benchmark::kMicrosecond);

void BM_BareDlopenCall(benchmark::State &state) {
  for (auto _ : state) {
    // RTLD_NODELETE keeps the library mapped after dlclose, so passes after the first reopen a
    // library that is already in memory. RTLD_NOW puts the symbol binding inside the dlopen call.
    void *module = dlopen(KIV_ECHO_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    auto init = reinterpret_cast<KivObject *(*)()>(dlsym(module, "Init"));
    benchmark::DoNotOptimize(init());
    dlclose(module);
  }
}
BENCHMARK(BM_BareDlopenCall)->Unit(benchmark::kMicrosecond);

void registerClasses() {
  kivEventClassesRegister();
  kivListClassesRegister();
  kivStreamClassesRegister();
  kivServiceClassesRegister();
  KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(), new KivROrderedSet());
  KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(), new KivRDispatcher());
}

}  // namespace

int main(int argc, char **argv) {
  kivLogSetLevel(KIV_LOG_WARNING);
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  // The registrations need the registry that KivFactory::init sets up, and they are finished
  // before the process and the dispatcher start.
  registerClasses();
  KivProcess::init();
  KivDispatcher::init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KivDispatcher::destroy();
  KivProcess::notifyKivDestroy();
  KivProcess::destroy();
  kivServiceRecordsFree();
  // An empty handle replaces the process tag manager while the factory and the globals still
  // exist; both are destroyed right after.
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
  return 0;
}
