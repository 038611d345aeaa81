// KivStringTokenizer: splits a KivString into tokens at delimiter units.
//
// A unit is a delimiter when the delimiter string holds it. The null object
// as the delimiter set makes every unit a delimiter; an empty set makes none.
// The end of the text is fixed when the tokenizer is made. A tokenizer is used
// once from start to end; once a second thread has used it, every call runs
// under its lock (a hasMoreTokens and a nextToken are not atomic as a pair).
#ifndef KIV_KIVSTRINGTOKENIZER_H
#define KIV_KIVSTRINGTOKENIZER_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivStringTokenizer_CLASS \
  (KivStringTokenizer, KivObject, KivRStringTokenizer, KivRObject, kivClassStringTokenizer, SAFE)
// countTokens: the tokens that nextToken would still give, without moving.
// hasMoreTokens (and hasMoreElements): moves past delimiters, then 1 when a
//   token follows.
// nextElement: nextToken as a KivObject.
// nextToken (delimiters): replaces the delimiter set for good, then nextToken.
// nextToken: the next token, or the null object when there is none.
#define KivStringTokenizer_BRIDGES(X, C)                                  \
  X(C, long, countTokens, (), ())                                         \
  X(C, int, hasMoreElements, (), ())                                      \
  X(C, int, hasMoreTokens, (), ())                                        \
  X(C, KivObject, nextElement, (), ())                                    \
  X(C, KivString, nextToken, (KivString const &delimiters), (delimiters)) \
  X(C, KivString, nextToken, (), ())

class KIV_API KivStringTokenizer : public KivObject {
  KIV_HANDLE_CLASS(KivStringTokenizer)

 public:
  // A new tokenizer over text with a delimiter set, not returning the
  // delimiters as tokens.
  KivStringTokenizer(KivString const &text, KivString const &delimiters);
};

KIV_BRIDGE_DECLARE(KivStringTokenizer)

#endif
