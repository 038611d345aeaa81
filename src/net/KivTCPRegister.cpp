// The TCP classes at start-up: their prototypes.
#include <KivFactory.h>
#include <KivTCPBufferStream.h>
#include <KivTCPClient.h>
#include <KivTCPPacketStream.h>
#include <KivTCPStream.h>

#include "net/KivRTCPBufferStream.h"
#include "net/KivRTCPClient.h"
#include "net/KivRTCPPacketStream.h"
#include "net/KivRTCPStream.h"
#include "net/KivTCPStreamInternals.h"

void kivTcpClassesRegister() {
  // All four touch sockets: local classes, built from XML only by a trusted
  // parse.
  KivFactory::registerInternalClass(new KivTCPClient(), new KivRTCPClient());
  KivFactory::registerInternalClass(new KivTCPStream(), new KivRTCPStream());
  KivFactory::registerInternalClass(new KivTCPPacketStream(), new KivRTCPPacketStream());
  KivFactory::registerInternalClass(new KivTCPBufferStream(), new KivRTCPBufferStream());
  KivFactory::setXmlLocal(kivClassTCPClient);
  KivFactory::setXmlLocal(kivClassTCPStream);
  KivFactory::setXmlLocal(kivClassTCPPacketStream);
  KivFactory::setXmlLocal(kivClassTCPBufferStream);
}
