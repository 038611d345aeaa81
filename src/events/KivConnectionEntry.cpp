// The entries of the dispatcher's connection pool.
#include <KivConnectionEntry.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivTCPStream.h>

#include "events/KivRConnectionEntry.h"

// Holds one pooled connection: a host, a port, its stream and a mark that it is in use. The entry
// just stores what its user sets and takes no lock of its own, while kivConnectionEntryLess orders
// entries by host and then by port.
KIV_BRIDGE_DEFINE(KivConnectionEntry)

KivRConnectionEntry::KivRConnectionEntry() : _lastUse(0), _ipp(0), _inUse(0) {}

KivRConnectionEntry::~KivRConnectionEntry() {}

KivObject KivRConnectionEntry::createAnother() { return KivObject(new KivRConnectionEntry()); }

int KivRConnectionEntry::isOfType(long classID) {
  return classID == kivClassConnectionEntry ? 1 : KivRObject::isOfType(classID);
}

long KivRConnectionEntry::getIPP() { return _ipp; }
void KivRConnectionEntry::setIPP(long port) { _ipp = static_cast<int32_t>(port); }
KivString KivRConnectionEntry::getIPA() { return _ipa; }
void KivRConnectionEntry::setIPA(KivString const &host) { _ipa = host; }
KivTCPStream KivRConnectionEntry::getStream() { return _stream; }
void KivRConnectionEntry::setStream(KivTCPStream &stream) { _stream = stream; }
int KivRConnectionEntry::inUse() { return _inUse; }
void KivRConnectionEntry::setInUse() { _inUse = 1; }
void KivRConnectionEntry::setNotInUse() { _inUse = 0; }

// a and b point to object handles; if either is null the answer is 0. Equal hosts are ordered by
// port as a number: port 80 comes before 443, and two entries with the same host and port give 0
// both ways.
int kivConnectionEntryLess(void *a, void *b) {
  if (a == nullptr || b == nullptr) return 0;
  KivConnectionEntry const left(*static_cast<KivObject *>(a));
  KivConnectionEntry const right(*static_cast<KivObject *>(b));
  KivString const hostA = left.getIPA();
  KivString const hostB = right.getIPA();
  if (hostA.equals(hostB) != 0) return left.getIPP() < right.getIPP() ? 1 : 0;
  return hostA.compareTo(hostB) < 0 ? 1 : 0;
}

void kivConnectionEntryClassRegister() {
  KivFactory::registerInternalClass(new KivConnectionEntry(), new KivRConnectionEntry());
  KivFactory::setXmlLocal(kivClassConnectionEntry);
}
