// A fixture with the node, event and parameter classes registered, the
// process started, and a recording dispatcher (class 0x40006) that keeps
// each publish: the action's first child, the object, the parameters and
// the thread it ran on (events published whole are recorded by their
// parts); a test's answer may fill the parameters.
#ifndef KIV_TEST_EVENTS_EVENT_TEST_H
#define KIV_TEST_EVENTS_EVENT_TEST_H

#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "support/DOMTest.h"

struct PublishRecord {
  long action;
  KivDOMElement object;
  KivDOMElement parameters;
  std::thread::id thread;
};

struct PublishLog {
  std::mutex mutex;
  std::vector<PublishRecord> records;
  std::function<void(KivDOMElement &parameters)> answer;
};

inline PublishLog *gPublishLog = nullptr;

class RecordingDispatcher : public KivRDispatcher {
 public:
  KivObject createAnother() override { return KivObject(new RecordingDispatcher()); }
  void publish(KivDOMElement &action, KivDOMElement &object, KivDOMElement &parameters) override {
    PublishLog *log = gPublishLog;
    if (log == nullptr) return;
    if (log->answer) log->answer(parameters);
    std::lock_guard<std::mutex> g(log->mutex);
    log->records.push_back(PublishRecord{action.getFirstChild(7).getNodeID(), object, parameters,
                                         std::this_thread::get_id()});
  }
  // Events arrive whole: recorded by their parts; an answer that gives new
  // parameters fills the event's parameters slot, or, when the event has
  // parameters, replaces their children.
  void publish(KivEvent &event) override {
    PublishLog *log = gPublishLog;
    if (log == nullptr) return;
    KivDOMElement parameters = event.getParameters();
    if (log->answer) {
      log->answer(parameters);
      KivDOMElement held = event.getParameters();
      if (parameters != held && held.getRealObj() == nullptr) event.setParameters(parameters);
      if (parameters != held && held.getRealObj() != nullptr &&
          parameters.getRealObj() != nullptr) {
        for (KivDOMNode c = held.getFirstChild(); c.getRealObj() != nullptr;
             c = held.getFirstChild())
          held.removeChild(c);
        while (parameters.getFirstChild().getRealObj() != nullptr)
          held.appendChild(parameters.getFirstChild());
      }
    }
    std::lock_guard<std::mutex> g(log->mutex);
    log->records.push_back(PublishRecord{event.getActionID(), event.getEventObject(),
                                         event.getParameters(), std::this_thread::get_id()});
  }
};

class EventTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    gPublishLog = &log;
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new RecordingDispatcher());
    kivEventClassesRegister();
    KivProcess::init();
  }
  void TearDown() override {
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    {
      std::lock_guard<std::mutex> g(log.mutex);
      log.records.clear();
    }
    gPublishLog = nullptr;
    KivFactory::unregisterClass(kivClassDispatcher);
    KivFactory::unregisterClass(kivClassEvent);
    KivFactory::unregisterClass(kivClassParameters);
    DOMTest::TearDown();
  }
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  PublishLog log;
};

#endif
