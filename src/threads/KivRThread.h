// The real thread object (see <KivThread.h>). Fields are read by their own
// thread only, but for the thread key and the native block, which other
// threads read (the thread table's reclaiming, destroyThread).
#ifndef KIV_THREADS_KIVRTHREAD_H
#define KIV_THREADS_KIVRTHREAD_H

#include <KivDOMElement.h>
#include <KivString.h>
#include <KivThread.h>

#include <atomic>
#include <cstdint>

#include "native/_KivThread.h"

class KivRThread : public KivRObject {
  KIV_REAL_CLASS(KivThread)

 public:
  KivRThread();
  ~KivRThread() override;
  KivObject createAnother() override;

  // Binds the object to the calling thread (its key, the native block, 0 for
  // none) and enters it into the thread table.
  void _init(KivThreadHandle nativeBlock);
  // Removes it from the table and clears the key and the native block.
  void _deInit();
  // The name that createThread gave (cut to 23 characters).
  void _setName(KivString const &name);
  // The creator's early binding to the new thread's block, so that commands
  // sent right after createThread reach it; nothing once _init has run.
  void _setCreatedBlock(KivThreadHandle nativeBlock);
  bool _hasNativeBlock() const { return _nativeBlock.load(std::memory_order_acquire) != 0; }

  // Writes one error entry to the log (logErrors).
  void _formatError(KivDOMElement entry);

  // The thread object behind a handle, or null.
  static KivRThread *of(KivObject const &thread);

 private:
  KivString _name;
  std::atomic<uint64_t> _threadKey;
  std::atomic<KivThreadHandle> _nativeBlock;
  std::atomic<bool> _bound;

 public:
  // Kept by the error-stack methods (defined with them): empty until the
  // first setError, resp. the first getXMLData.
  KivDOMElement _errorStack;
  KivDOMElement _xmlData;
};

#endif
