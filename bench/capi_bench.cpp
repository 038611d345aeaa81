// Costs of the C interface on examples/requests/echo.xml, the sample
// configuration's echo service loaded:
//   CRoundTrip          create, write, publish, read to -1, free
//   EchoHandlerDirect   the echo handler called from C++ on a prebuilt event
//   ExpatParseAndEcho   Expat's XML_ParserCreate + XML_Parse +
//                       XML_ParserFree of the same bytes, then that call
// Read CRoundTrip / EchoHandlerDirect and CRoundTrip / ExpatParseAndEcho
// (goal: at most 5) from one run. And start-up with shut-down:
//   KhostSpawn          khost -c examples/khost.xml echo.xml, output to /dev/null
//   FirstInitLastDestroy a first KivInit and the last KivDestroy in this process
#include <KivC.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivString.h>
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

extern char **environ;

namespace {

std::string const kSource = KIV_SOURCE_DIR;

std::string fileText(std::string const &name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string const &request() {
  static std::string const r = fileText(kSource + "/examples/requests/echo.xml");
  return r;
}

// The library started with the sample configuration for one benchmark.
struct Started {
  Started() {
    KivLogger::setLevel(-1);
    std::string config = kSource + "/examples/khost.xml";
    KivInit(0, 0, &config[0]);
  }
  ~Started() { KivDestroy(); }
};

// One C round trip; the response's length (0 on failure).
long roundTrip() {
  kivCEvent *e = KivCEventCreate();
  std::string const &r = request();
  KivCStreamWrite(KivCEventGetInputStream(e), (signed char *)r.data(), 0, (long)r.size());
  KivCEventPublish(e);
  signed char buf[1024];
  long n, total = 0;
  while ((n = KivCStreamRead(KivCEventGetOutputStream(e), buf, 0, sizeof buf)) > 0) total += n;
  KivCEventFree(e);
  return total;
}

// The echo service's handler (loaded by a first round trip), and an event
// as the C interface builds it from echo.xml.
struct Direct {
  Direct() {
    roundTrip();
    KivService echo = KivProcess::getServiceFromID(KivNameToTag("Echo"));
    // The service answers its handler as a dispatcher handle; the echo
    // handler is no dispatcher, so it is called through the object's handle.
    handler = KivObject(echo.getHandler());
    KivDOMElement action(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    action.setNodeName(KivString("Action"));
    KivDOMElement echoTag(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    echoTag.setNodeName(KivString("Echo"));
    action.appendChild(echoTag);
    KivDOMElement message(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    message.setNodeName(KivString("Message"));
    message.setString(KivString("Hello from khost"));
    event = KivEvent(KivFactory::getObjectStatic(kivClassEvent, 0L, 0L));
    event.setAction(action);
    event.setEventObject(message);
  }
  KivObject handler;
  KivEvent event;
  // True when a call answers the event with the echo service's response.
  bool answers() {
    handler.eventHandler(event);
    return event.hasResponse() != 0;
  }
};

void CRoundTrip(benchmark::State &state) {
  Started s;
  if (roundTrip() == 0) state.SkipWithError("no response");
  for (auto _ : state) benchmark::DoNotOptimize(roundTrip());
}
BENCHMARK(CRoundTrip);

void EchoHandlerDirect(benchmark::State &state) {
  Started s;
  Direct d;
  if (!d.answers()) state.SkipWithError("echo handler not loaded");
  for (auto _ : state) {
    d.handler.eventHandler(d.event);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EchoHandlerDirect);

void ExpatParseAndEcho(benchmark::State &state) {
  Started s;
  Direct d;
  if (!d.answers()) state.SkipWithError("echo handler not loaded");
  std::string const &r = request();
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreate(nullptr);
    benchmark::DoNotOptimize(XML_Parse(p, r.data(), static_cast<int>(r.size()), 1));
    XML_ParserFree(p);
    d.handler.eventHandler(d.event);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ExpatParseAndEcho);

void KhostSpawn(benchmark::State &state) {
  std::string const khost = KIV_KHOST, config = kSource + "/examples/khost.xml",
                    echo = kSource + "/examples/requests/echo.xml";
  char *argv[] = {const_cast<char *>(khost.c_str()), const_cast<char *>("-c"),
                  const_cast<char *>(config.c_str()), const_cast<char *>(echo.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, khost.c_str(), &fa, nullptr, argv, environ) != 0) {
      state.SkipWithError("khost did not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("khost failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
}
BENCHMARK(KhostSpawn)->Unit(benchmark::kMillisecond);

void FirstInitLastDestroy(benchmark::State &state) {
  KivLogger::setLevel(-1);
  std::string config = kSource + "/examples/khost.xml";
  for (auto _ : state) {
    KivInit(0, 0, &config[0]);
    KivDestroy();
  }
}
BENCHMARK(FirstInitLastDestroy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
