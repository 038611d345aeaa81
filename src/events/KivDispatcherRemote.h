// The limits of remote publishing (events/KivDispatcherRemote.cpp), and
// the seam through which tests lower them.
#ifndef KIV_EVENTS_KIVDISPATCHERREMOTE_H
#define KIV_EVENTS_KIVDISPATCHERREMOTE_H

#include <KivAPI.h>

enum : long {
  // The largest reply read, in bytes.
  kivRemoteReplyLimit = 67108864,
  // Seconds an exchange may take, from its first byte written to the
  // reply's end.
  kivRemoteTimeout = 60,
  // Entries of the connection pool.
  kivRemotePoolMax = 64,
  // Remote publishes nested on one thread.
  kivRemoteNestingMax = 8,
};

// The limits in force; an argument of 0 puts the constant back.
KIV_INTERNAL void kivRemoteSetLimits(long replyLimit, long timeout, long poolMax);
// Entries in the pool (0 without one).
KIV_INTERNAL long kivRemotePoolSize();

#endif
