// KivConfiguration: the process configuration element (KivProcess::getConfiguration), named
// "Configuration" whatever the root element of its file was called. Its children configure the
// library: "Services" (the service list), "WorkerCount", "ReaderCount", "Timezone", "Settings",
// "SubscriberOrder", "TcpListenAddress" (the address TCP servers bind: a dotted address of this
// machine or "0.0.0.0"; 127.0.0.1 when absent or empty) and the services' own settings. With the
// logger's window bit the logger reads "DebuggerPort" (the debugger page's port on 127.0.0.1, 0 to
// 65,535; 0 or absent: a free port) and "DebuggerCloseWait" (seconds the page stays open after
// errors at shut-down, 0 to 3,600; 60 when absent), and keeps the page's placement in "Settings".
//
// load finds the configuration file (getStartupConfigPath), parses it (trusted input: the
// host's own file) and moves its root element's children, in order, to the end of this
// element's children (the root's attributes are dropped); it then runs each service's actions
// (doKivActions) and hands each new "SubscriberOrder" child to the dispatcher, and publishes
// "ReadConfig" with a new, empty configuration as the event object (parameter "File": the name
// given): a handler that fills it and marks the event handled without an "Error" parameter
// replaces the content (the file's services are unsubscribed and unloaded first). load answers
// 1 when the calling thread pushed no error during the call, else 0 (also for a file that is not
// well-formed: "XMLParserError" stays on the stack and the configuration keeps what it had); 0
// without an error when no file is found.
//
// merge (other) merges a deep copy of other: its services replace those of the same name in
// this configuration's "Services" (or its whole "Services" is added); its "SubscriberOrder"
// children and then its other element children are appended (a child named like an existing one
// comes after it). An empty other pushes "InvalidArgument".
//
// The three commits publish "CommitUserSettings", "CommitSystemSettings" or
// "CommitDynamicSettings" (this configuration as event object, "ParentNode" the path's text,
// "Settings" a deep copy) and, when no subscriber pushed an error, apply the settings in memory:
// an empty path stands for the whole configuration (a committed configuration replaces the
// process's; services of a committed "Services" take over the old ones of the same name), the
// path "Services" takes one service, any other path names the element (made along the way when
// missing) whose child of the settings' name the copy replaces or follows. They answer 1 when
// the calling thread pushed no error during the call. loadServices answers 1 and readConfig 0,
// and do nothing.
//
// getStartupConfigPath (name, result, size) writes into result the first of these files that
// opens for reading and whose path is shorter than size: name up to the last "." of its last
// component (a leading dot does not count) followed by ".xml"; the executable's path followed
// by ".xml"; the path of a loaded "libkiv10.so" followed by ".xml" (the executable's again
// without one); KivGetPath's folder followed by "/kiv10.xml"; "config.xml" in the current
// folder. It answers 1, or 0 with an empty result (a size below 1 writes nothing).
//
// mergeConfigurationFiles (target, source) copies the services of the source file's "Services"
// into the "Services" of the target's root child named after the effective user, when the
// target's root has a "Users" child; only when something was merged is the target rewritten,
// through a temporary file in its folder renamed over it (mode 0600). An empty path pushes
// "InvalidArgument".
//
// The null object answers 0 and does nothing. Every method takes the object's lock once it is
// shared between threads; the events are delivered on the calling thread, with the
// configuration locked.
#ifndef KIV_KIVCONFIGURATION_H
#define KIV_KIVCONFIGURATION_H

#include <KivDOMElement.h>

class KivPath;
class KivString;
class KivXPointer;

// (handle, handle base, real class, real base, class ID, shape)
#define KivConfiguration_CLASS \
  (KivConfiguration, KivDOMElement, KivRConfiguration, KivRDOMElement, kivClassConfiguration, SAFE)
#define KivConfiguration_BRIDGES(X, C)                                                 \
  X(C, int, commitUserSettings, (KivXPointer const &path, KivDOMElement &settings),    \
    (path, settings))                                                                  \
  X(C, int, commitSystemSettings, (KivXPointer const &path, KivDOMElement &settings),  \
    (path, settings))                                                                  \
  X(C, int, commitDynamicSettings, (KivXPointer const &path, KivDOMElement &settings), \
    (path, settings))                                                                  \
  X(C, int, load, (KivString const &name), (name))                                     \
  X(C, int, load, (), ())                                                              \
  X(C, int, loadServices, (), ())                                                      \
  X(C, void, merge, (KivDOMElement & other), (other))                                  \
  X(C, int, readConfig, (KivConfiguration & other), (other))

class KIV_API KivConfiguration : public KivDOMElement {
  KIV_HANDLE_CLASS(KivConfiguration)

 public:
  // The configuration file for name (may be null or empty): see above. size counts the NUL.
  static int getStartupConfigPath(char const *name, char *result, long size);
  // Merges the source file's services into the effective user's section of the target file.
  static void mergeConfigurationFiles(KivPath &target, KivPath &source);
};

KIV_BRIDGE_DECLARE(KivConfiguration)

// The folder (no trailing '/') of a loaded module "libkiv10.so", else of the executable, in a
// process-wide buffer of 240 bytes that every call overwrites (under a lock); "" when the folder
// cannot be read or does not fit.
extern "C" KIV_API unsigned char *KivGetPath();

#endif
