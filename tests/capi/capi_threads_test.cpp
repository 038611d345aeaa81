// The C interface from many host threads at once, each starting and
// stopping the library around its own requests, and shut-down while an
// asynchronous subscriber is still at work.
#include <KivArray.h>
#include <KivC.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivLogger.h>
#include <KivObject.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string const kSource = KIV_SOURCE_DIR;

std::string fileText(std::string const &name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One request through a new C event: the response, or "" when it failed.
std::string roundTrip(std::string const &request) {
  kivCEvent *e = KivCEventCreate();
  if (e == nullptr) return "";
  KivCStreamWrite(KivCEventGetInputStream(e),
                  reinterpret_cast<signed char *>(const_cast<char *>(request.data())), 0,
                  static_cast<long>(request.size()));
  std::string out;
  if (KivCEventPublish(e) == 1) {
    signed char buf[512];
    long n;
    while ((n = KivCStreamRead(KivCEventGetOutputStream(e), buf, 0, sizeof buf)) > 0)
      out.append(reinterpret_cast<char *>(buf), static_cast<size_t>(n));
  }
  long id;
  char message[256];
  int fatal;
  while (KivGetError(&id, message, 255, &fatal)) {
  }
  KivCEventFree(e);
  return out;
}

TEST(CInterfaceThreads, HostThreadsStartPublishAndStop) {
  std::string config = kSource + "/examples/khost.xml";
  std::string const request = fileText(kSource + "/examples/requests/echo.xml");
  std::string expected = fileText(kSource + "/examples/requests/echo.expected");
  ASSERT_FALSE(expected.empty());
  expected.pop_back();  // the line feed khost adds
  constexpr int kThreads = 8, kRounds = 100;
  std::atomic<int> answered{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        KivInit(0, 0, &config[0]);
        if (roundTrip(request) == expected)
          ++answered;
        else
          ++wrong;
        KivDestroy();
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(answered.load(), kThreads * kRounds);
  // The count is back at 0: the library is stopped.
  EXPECT_EQ(KivCEventCreate(), nullptr);
}

class SlowHandler : public KivRObject {
 public:
  SlowHandler(std::atomic<int> *started) : _started(started) {}
  void eventHandler(KivEvent &) override {
    _started->store(1);
    // Still at work when the last destroy begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    KivProcess::logDebugString("slow subscriber: done");
  }

 private:
  std::atomic<int> *_started;
};

TEST(CInterfaceThreads, AsynchronousSubscriberEndsBeforeServicesUnload) {
  char name[] = "/tmp/kiv-capi-log-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(KivLogger::setLogFile(name), 0);
  KivLogger::setLevel(2);

  std::string config = kSource + "/examples/khost.xml";
  KivInit(0, 4, &config[0]);
  KivDispatcher d = KivProcess::getDispatcher();
  if (d.getRealObj() == nullptr) {
    KivDestroy();
    KivLogger::setLogFile(nullptr);
    std::remove(name);
    GTEST_SKIP() << "the library has no dispatcher";
  }
  // The worker pool, which asynchronous deliveries need.
  if (KivProcess::getWorkerThreads().size() == 0) {
    KivDestroy();
    KivLogger::setLogFile(nullptr);
    std::remove(name);
    GTEST_SKIP() << "the library has no worker pool";
  }
  std::atomic<int> started{0};
  KivObject handler(new SlowHandler(&started));
  KivDOMElement action(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  action.setNodeName(KivString("Action"));
  KivDOMElement slow(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  slow.setNodeName(KivString("Slow"));
  slow.setAttribute(KivString("mode"), KivString("Asynchronous"));
  action.appendChild(slow);
  KivFilter none;
  d.subscribe(handler, action, none, none);
  d = KivDispatcher();
  // The echo service is loaded, so the last destroy has a service to unload.
  EXPECT_FALSE(roundTrip(fileText(kSource + "/examples/requests/echo.xml")).empty());
  roundTrip("<R><B><Action><Slow/></Action></B></R>");
  for (int i = 0; i < 2000 && started.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(started.load(), 1) << "no worker took the asynchronous delivery";
  handler = KivObject();
  action = KivDOMElement();
  slow = KivDOMElement();
  KivDestroy();
  KivLogger::setLogFile(nullptr);
  KivLogger::setLevel(-2);

  std::string const log = fileText(name);
  std::remove(name);
  size_t const done = log.find("slow subscriber: done");
  size_t const unloading = log.find("Unloading services");
  ASSERT_NE(done, std::string::npos) << log;
  ASSERT_NE(unloading, std::string::npos) << log;
  EXPECT_LT(done, unloading) << log;
}

}  // namespace
