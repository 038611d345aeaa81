// KivListWalk: marks a list whose entries the calling thread is walking
// (a deep clone), so that a list met again on the same walk, through an
// element that holds it, is taken as a list without entries and the walk
// ends. The frames of one thread form a stack; each lives for one walk.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVLISTWALK_H
#define KIV_COLLECTIONS_ELEMENTS_KIVLISTWALK_H

class KivListWalk {
 public:
  explicit KivListWalk(void const *list);
  ~KivListWalk();
  KivListWalk(KivListWalk const &) = delete;
  KivListWalk &operator=(KivListWalk const &) = delete;

  // Whether an outer frame of this thread already walks the list.
  bool metAgain() const { return _again; }

 private:
  void const *_list;
  KivListWalk *_outer;
  bool _again;
};

#endif
