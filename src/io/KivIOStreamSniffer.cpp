// The sniffer's default operations: they observe nothing.
#include <KivIOStreamSniffer.h>

void KivIOStreamSniffer::onRead(signed char *, long) {}

void KivIOStreamSniffer::onWrite(signed char *, long) {}
