// Remote publishing from many threads through one pool: each publish
// applies its own reply or reports its failure, never another's, while
// fake peers close connections now and then.
#include <Kiv.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "events/KivDispatcherRemote.h"
#include "events/RemotePeer.h"
#include "support/Sanitizers.h"

using remote_peer::FakePeer;

namespace {

std::string str(KivString const &s) {
  std::string out;
  for (long i = 0; i < s.length(); ++i) out += static_cast<char>(s.charAt(i));
  return out;
}

// Answers <R><Action><Done/></Action><O>id</O></R> with the request's id;
// now and then closes unanswered, or after answering.
FakePeer::Script flaky(std::atomic<int> &cuts, std::atomic<int> &closes) {
  // The counters are captured by reference and must outlive the peers that run this script.
  return [&cuts, &closes](int fd, int) {
    std::string request;
    for (int n = 1; remote_peer::readMessage(fd, request, nullptr, 30000); ++n) {
      // n counts the requests on this connection: 36 are answered, and the 37th is read but left
      // unanswered. The cut is counted before the return closes the connection, so the total
      // includes it by the time the waiting publish fails.
      if (n % 37 == 0) {
        ++cuts;
        return;
      }
      // Skips the 4 characters of the opening tag. In <Id>t3-17</Id>, at is 0 and end is 9, so 9 -
      // 0 - 4 = 5 characters are taken: t3-17. The fallback "?" equals no id, so a request without
      // one is counted as wrong.
      size_t const at = request.find("<Id>");
      size_t const end = request.find("</Id>");
      std::string const id = at != std::string::npos && end != std::string::npos
                                 ? request.substr(at + 4, end - at - 4)
                                 : "?";
      if (!remote_peer::writeMessage(fd, "<R><Action><Done/></Action><O>" + id + "</O></R>"))
        return;
      if (n % 53 == 0) {
        ++closes;
        return;
      }
    }
  };
}

TEST(RemoteThreads, EveryPublishGetsItsOwnReplyOrItsFailure) {
  Kiv::init(0, 0);
  {
    constexpr int kThreads = 16;
#if defined(KIV_TEST_TSAN) || defined(KIV_TEST_ASAN)
    // Sanitizer builds run slower, so they make 16 * 300 = 4800 publishes instead of 32000.
    constexpr int kPublishes = 300;
#else
    constexpr int kPublishes = 2000;
#endif
    std::atomic<int> cuts{0}, closes{0};
    std::vector<std::unique_ptr<FakePeer>> peers;
    for (int i = 0; i < 4; ++i) peers.push_back(std::make_unique<FakePeer>(flaky(cuts, closes)));
    long const done = KivProcess::nameToTag(KivString("Done"));
    long const action = KivProcess::nameToTag(KivString("E"));
    std::atomic<int> answered{0}, failed{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        KivDispatcher dispatcher = KivProcess::getDispatcher();
        KivString host("127.0.0.1");
        for (int i = 0; i < kPublishes; ++i) {
          // Unique across threads and rounds, so a reply delivered to the wrong publish cannot go
          // unnoticed.
          std::string const id = "t" + std::to_string(t) + "-" + std::to_string(i);
          KivDOMElement parameters(KivFactory::getObjectStatic(kivClassDomElement, 0L));
          parameters.setNodeName(KivString("P"));
          parameters.set(KivString("Id"), KivString(id.c_str()));
          // The object slot is left empty on purpose: the reply's O element, carrying the id,
          // fills it.
          KivEvent ev(action, KivDOMElement(), parameters);
          // Thread 3 visits peers 3, 0, 1, 2 and starts over, so the threads keep competing for
          // the same four pooled connections.
          dispatcher.publish(host, peers[(t + i) % 4]->port(), ev);
          KivThread &thread = KivProcess::getCurrThread();
          if (thread.errorOK() == 0) {
            // A failed publish must report the remote error and leave the event untouched, with
            // its old action and no object.
            if (str(thread.getErrorName()) != "RemotePublishFailed" || ev.getActionID() != action ||
                ev.getEventObject().getRealObj() != nullptr)
              ++wrong;
            ++failed;
            // Otherwise the next round's errorOK would still report this failure.
            thread.clearErrors();
            continue;
          }
          KivDOMElement object = ev.getEventObject();
          if (ev.getActionID() != done || object.getRealObj() == nullptr ||
              str(object.getString()) != id)
            ++wrong;
          ++answered;
        }
      });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Adds up to 32000 in a full run: no publish ends without being counted.
    EXPECT_EQ(answered.load() + failed.load(), kThreads * kPublishes);
    EXPECT_GT(answered.load(), failed.load());
    // A failure where a peer cut an exchange, or (rarely) where it closed
    // right after its answer, before this side saw the close.
    EXPECT_GE(failed.load(), cuts.load());
    EXPECT_LE(failed.load(), cuts.load() + closes.load());
    // One host text and four ports allow at most four pooled entries; extra connections opened
    // under load are closed after use.
    EXPECT_LE(kivRemotePoolSize(), 4);
    // Closes the pooled connections first, which ends the scripts still waiting for a request, and
    // then the peers are stopped.
    Kiv::destroy();
    for (auto &p : peers) p->stop();
  }
}

}  // namespace
