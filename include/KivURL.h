// KivURL: an element ("URL", class 0x40005) that holds a URL text and
// splits it on first demand into protocol, host, port, path, params,
// query, ref, authority and user info; and the two functions of form
// encoding.
//
// The split is lenient and never fails; only a delimiter delimits, and it
// runs on the text's 16-bit units up to its first U+0000 (a unit above
// 0xFF is never a delimiter and stays in its part unchanged). In order: a
// '#' cuts off the ref; a space ends the text; the scheme walk takes out
// tab, line feed, vertical tab, form feed and carriage return, stops at
// '/', '?' or the end, and at ':' takes the protocol (a "URL:" prefix, in
// any case, is skipped). A rest that does not start with '/' is the ref
// (replacing a ref found at '#'). After "//" come the authority up to the
// next '/': the user info up to its last '@' (only when there is one: then
// getAuthority answers the whole span), the host, and after ':' the port
// (read as atoi reads, 0 when absent or outside 0 ... 65,535). The path
// follows, without its leading slash; a ';' cuts off the params, then a '?'
// (in the params, else in the path) the query. Dot segments and escapes are
// left as they stand.
//
// setURL shares the text and clears every part (empty handles, port 0); a
// getter splits a non-empty text once. A part the text lacks is an empty
// handle; one that it has, empty or not, a string (a zero-length path
// after "xyz://h:81"). toString is the object's own, not the URL text.
//
// encode: A-Z, a-z, 0-9, '-', '_', '.' and '*' unchanged, a space '+',
// U+0000 ... U+00FF "%XX" (upper-case hex), a character above U+00FF the
// "%XX" of each byte of its UTF-8 form (a lone surrogate U+FFFD's). decode:
// '+' a space, "%XX" of two hexadecimal digits the unit of that value (one
// unit per byte: decode does not read UTF-8), any other '%' unchanged. An
// empty handle gives a zero-length string.
//
// The null object answers empty handles and 0. Every operation takes the
// object's lock once it is shared between threads.
#ifndef KIV_KIVURL_H
#define KIV_KIVURL_H

#include <KivDOMElement.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivURL_CLASS (KivURL, KivDOMElement, KivRURL, KivRDOMElement, kivClassURL, SAFE)
#define KivURL_BRIDGES(X, C)                             \
  X(C, KivString, setURL, (KivString const &url), (url)) \
  X(C, KivString, getAuthority, (), ())                  \
  X(C, KivString, getHost, (), ())                       \
  X(C, long, getPort, (), ())                            \
  X(C, KivString, getProtocol, (), ())                   \
  X(C, KivString, getPath, (), ())                       \
  X(C, KivString, getQuery, (), ())                      \
  X(C, KivString, getParams, (), ())                     \
  X(C, KivString, getRef, (), ())                        \
  X(C, KivString, getUserInfo, (), ())                   \
  KIV_REAL_ONLY_LINE(X, virtual int scan();)

class KIV_API KivURL : public KivDOMElement {
  KIV_HANDLE_CLASS(KivURL)

 public:
  static KivString encode(KivString const &text);
  static KivString decode(KivString const &text);
};

KIV_BRIDGE_DECLARE(KivURL)

#endif
