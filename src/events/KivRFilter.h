// KivRFilter: the real object of a filter, an element whose node ID is
// 0x40021 ("Filter"). It adds no field. Evaluation is a free function over
// any element, so that a plain element read without its class filters by
// its content too.
#ifndef KIV_EVENTS_KIVRFILTER_H
#define KIV_EVENTS_KIVRFILTER_H

#include <KivFilter.h>

#include "xml/KivRDOMElement.h"

class KivRFilter : public KivRDOMElement {
  KIV_REAL_CLASS(KivFilter)

 public:
  KivRFilter();
  KivObject createAnother() override;
  int isOfType(long classID) override;

 protected:
  // One expression against target: nonzero when true.
  virtual int evaluate(KivDOMNode const &expression, KivDOMNode const &target) const;

 private:
  // A new element of tag (or text node) in the filter's document.
  KivDOMElement _newElement(long tag);
  KivDOMNode _newText(KivString const &text);
  // The aggregating handle as a filter, or null.
  KivFilter const *_outerFilter();
};

// Whether filter (any element) accepts target: the evaluation of its first
// element child, nonzero without one; 0 for an empty filter.
KIV_INTERNAL int kivFilterPasses(KivDOMNode const &filter, KivDOMNode const &target);
// One expression (any node) against target.
KIV_INTERNAL int kivFilterEvaluate(KivDOMNode const &expression, KivDOMNode const &target);

#endif
