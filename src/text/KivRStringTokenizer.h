// KivRStringTokenizer: the real object of a KivStringTokenizer.
#ifndef KIV_TEXT_KIVRSTRINGTOKENIZER_H
#define KIV_TEXT_KIVRSTRINGTOKENIZER_H

#include <KivString.h>
#include <KivStringTokenizer.h>

#include <cstdint>

class KivRStringTokenizer : public KivRObject {
  KIV_REAL_CLASS(KivStringTokenizer)

 public:
  // The default set: space, tab, line feed, carriage return.
  static KivString defaultDelimiters();

  // A tokenizer over the null object (the factory's prototype).
  KivRStringTokenizer();
  explicit KivRStringTokenizer(KivString const &text);
  KivRStringTokenizer(KivString const &text, KivString const &delimiters);
  // returnDelimiters nonzero: each delimiter is a token of its own.
  KivRStringTokenizer(KivString const &text, KivString const &delimiters, int returnDelimiters);

  // A new tokenizer at the same position, with the same text, delimiters,
  // end and flag.
  KivObject createAnother() override;

 protected:
  void skipDelimiters();

 private:
  bool isDelimiter(unsigned short c) const;
  // The end of the token that starts at p.
  int32_t tokenEnd(int32_t p) const;

  KivString _text;
  KivString _delimiters;
  int32_t _position;
  int32_t _end;
  int32_t _returnDelimiters;
};

#endif
