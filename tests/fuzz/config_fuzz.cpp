// libFuzzer target over the configuration readers (the `fuzz` preset builds it): each input,
// as a configuration file, goes through the start-up options reader, a new configuration's
// load (service libraries are never opened) and a merge of the loaded configuration into
// another. The library's classes are started once; a broken property stops the run.
#include <KivConfiguration.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <KivThread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "collections/KivROrderedSet.h"
#include "core/KivGlobals.h"
#include "core/KivInstanceHooks.h"
#include "core/KivLogSink.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"
#include "io/KivRFile.h"
#include "memory/KivMemoryOptions.h"
#include "services/KivRConfiguration.h"
#include "services/KivServiceInternals.h"
#include "services/KivStartupOptions.h"
#include "support/TempFiles.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

namespace {

// Set once at start-up and read by each input and by the exit handler. Both strings are built
// before that handler is registered, so they are still alive when it runs.
std::string gFolder;
std::string gFile;

// Answers 1 for any library and leaves the module argument untouched; snprintf cuts the message to
// size and ends it with a NUL.
long refuseModules(char const *, long, KivModule *, char *message, size_t size) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "not opened while fuzzing");
  return 1;
}

// abort skips the atexit handlers, so after a failure the scratch folder and the input last
// written to it stay on disk.
void fail(char const *what) {
  std::fprintf(stderr, "config_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(), new KivROrderedSet());
  kivEventClassesRegister();
  kivStreamClassesRegister();
  kivFileClassesRegister();
  kivServiceClassesRegister();
  KivFactory::registerInternalClass(new KivConfiguration(), new KivRConfiguration());
  KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(), new KivRDispatcher());
  KivProcess::init();
  KivRDispatcher::init();
  // In place before the first input is loaded, since a configuration can name service libraries.
  kivServiceSetModuleOpen(&refuseModules);
  kivLogSetSink([](int, char const *, void *) {}, nullptr, nullptr);
  gFolder = makeTempDir("/tmp", "config-fuzz");
  if (gFolder.empty()) fail("no scratch folder");
  gFile = gFolder + "/host.xml";
  // Registered only once the folder and file names are set. The file goes before the folder,
  // because rmdir removes only an empty one.
  std::atexit([] {
    unlink(gFile.c_str());
    rmdir(gFolder.c_str());
    // The library's last stop, so that what is still held at the end shows as a leak.
    kivLogSetSink(nullptr, nullptr, nullptr);
    // The errors and the configuration are let go while the factory and the registered classes
    // still exist; the classes follow, and the factory and globals go last.
    KivProcess::getCurrThread().clearErrors();
    KivProcess::setConfiguration(KivConfiguration());
    kivServiceSetModuleOpen(nullptr);
    KivRDispatcher::destroy();
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    for (long id : {kivClassDispatcher, kivClassConfiguration, kivClassService, kivClassServices,
                    kivClassFile, kivClassPath, kivClassBinary, kivClassIOStream,
                    kivClassStringBufferIOStream, kivClassEvent, kivClassParameters, kivClassFilter,
                    kivClassCollection, kivClassOrderedSet})
      KivFactory::unregisterClass(id);
    kivProcessTagsSet(KivTagManager());
    KivFactory::destroy();
    KivGlobalsDestroy();
  });
  return 0;
}

// The library is started once for the whole run, so whatever an input changes in process-wide
// state has to be put back here, or a result would depend on the inputs before it.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  // The readers take a path, so the one scratch file is rewritten for each input. The explicit
  // size keeps NUL bytes in the data.
  writeWholeFile(gFile, std::string(reinterpret_cast<char const *>(data), size));
  KivThread &thread = KivProcess::getCurrThread();

  // Reading the options can change the logger mode, the memory options and the instance name
  // table. The mode is saved here and restored below, after the check for 0, which would otherwise
  // look at the saved value.
  uint32_t const mode = gKivLoggerMode;
  uint64_t mask = 0;
  kivReadStartupOptions(0, 0, &mask, gFile.c_str());
  if (gKivLoggerMode == 0) fail("the options left no logger mode");
  kivMemClearOptions();
  kivInstanceSetNameTable(false);
  gKivLoggerMode = mode;

  KivConfiguration loaded(KivFactory::getObjectStatic(kivClassConfiguration, 0L));
  if (loaded.getRealObj() == nullptr) fail("no configuration made");
  int const ok = loaded.load(KivString(gFile.c_str()));
  // Both sides must agree: a load that fails leaves an error on the stack, and one that succeeds
  // leaves none. An error left by the options reader would count here too.
  if (ok != thread.errorOK()) fail("load's answer differs from the error stack");
  // Checked after a failed load as well: whatever the file holds, the node keeps its name.
  if (loaded.getNodeName().equals(KivString("Configuration")) == 0) fail("renamed");
  // Emptied so that the check after the merge sees only what the merge pushed.
  thread.clearErrors();

  KivConfiguration merged(KivFactory::getObjectStatic(kivClassConfiguration, 0L));
  // Runs even when the load failed, so whatever such a load left behind is merged too.
  merged.merge(loaded);
  if (thread.errorOK() == 0) fail("merging a configuration pushed an error");
  // Only element children are merged.
  if (loaded.getFirstChild(7).getRealObj() != nullptr && merged.hasChildNodes() == 0)
    fail("merge lost everything");
  return 0;
}
