// Shared by the listener and reader tests: the dispatcher fixture with the
// TCP, server, channel, listener, reader, list and worker classes
// registered, a log that keeps levels, and helpers for configurations,
// plain client sockets and waiting.
#ifndef KIV_TEST_NET_LISTENER_FIXTURE_H
#define KIV_TEST_NET_LISTENER_FIXTURE_H

#include <KivArray.h>
#include <KivList.h>
#include <KivReaderThread.h>
#include <KivStringBuffer.h>
#include <KivTCPListenerThread.h>
#include <KivTCPServer.h>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "core/KivObjectToken.h"
#include "events/DispatcherTest.h"
#include "native/_KivThread.h"
#include "net/KivRTCPServer.h"
#include "net/KivRTCPStream.h"
#include "net/TcpTest.h"
#include "net/tcp_server_fixture.h"
#include "text/KivRStringBuffer.h"
#include "threads/KivRReaderThread.h"
#include "threads/KivRTCPListenerThread.h"
#include "xml/KivProcessValues.h"

class ListenerTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    kivTcpClassesRegister();
    kivTcpServerClassRegister();
    kivIpcClassRegister();
    kivListenerClassRegister();
    kivReaderClassRegister();
    kivListClassesRegister();
    if (KivFactory::getObjectStatic(kivClassStringBuffer, 0L).getRealObj() == nullptr)
      KivFactory::registerInternalClass(new KivStringBuffer(), new KivRStringBuffer());
  }
  void TearDown() override {
    for (int fd : clients_)
      if (fd >= 0) close(fd);
    DispatcherTest::TearDown();
  }
  // The process configuration: one child per (name, value).
  void configure(std::vector<std::pair<char const *, char const *>> const &children) {
    KivDOMElement config = element("Configuration");
    for (auto const &c : children)
      kivElementSetChildText(config, KivString(c.first), KivString(c.second));
    KivProcess::setConfiguration(KivConfiguration(config));
  }
  // A client connected to port, retried for up to 10 s (a listener binds on
  // its own thread); closed by TearDown.
  int client(int port) {
    int fd = -1;
    tcptest::waitFor([&] { return (fd = tcptest::connectTo(port)) >= 0; });
    clients_.push_back(fd);
    return fd;
  }
  void forget(int fd) {
    for (int &c : clients_)
      if (c == fd) c = -1;
  }
  static KivThread listenerThreadAt(long i) {
    return KivTCPListenerThread(KivProcess::getListenerThreads().at(i)).getThread();
  }
  // The thread's name as the library keeps it.
  static std::string nameOf(KivThread const &thread) { return text(thread.getThreadName()); }

  LevelLog log;

 private:
  std::vector<int> clients_;
};

#endif
