// The start-up options reader: a small state machine over the plain streaming parse of the
// configuration file, collecting words into fixed buffers that become option words.
#include "services/KivStartupOptions.h"

#include <KivConfiguration.h>
#include <KivNative.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/KivInstanceHooks.h"
#include "core/KivLogSink.h"
#include "memory/KivMemoryOptions.h"
#include "native/_KivIO.h"
#include "native/_KivIOPath.h"
#include "xml/KivSaxParse.h"

namespace {

// Turns the configuration file's element names into start-up option words. kivReadStartupOptions
// opens the file and hands a zeroed Reader to the streaming parse: the start handler moves the
// state inwards and collects names, the end handler moves it back out, and the text handler keeps
// the text of three elements. After the parse, diagnosticsWord, loggerMode and
// kivStartupAffinityValue convert the buffers, and the results go to the memory options, the
// logger mode, the name table switch and the caller's mask. Without a readable file the same steps
// run on empty input, so the options are still set.
enum State : int32_t {
  kTop = 1,
  kMemoryManager = 2,
  kLogger = 3,
  kAllocator = 4,
  kExternal = 5,
  kModuleName = 6,
  kInitializeFunctionName = 7,
  kDiagnostics = 8,
  kSelector = 9,
  kDebugger = 10,
  kGeneral = 11,
  kProcesses = 12,
};

constexpr size_t kWords = 1024;
constexpr size_t kAffinityText = 64;
// Must fit an unsigned short, the type in which _KivIORead takes and answers its byte counts.
constexpr long kReadAtMost = 32000;
constexpr char kSeparator[] = "|";

// A text buffer that never writes past its capacity: what does not fit, the terminator
// included, is cut off.
template <size_t N>
struct Text {
  char bytes[N];
  size_t length;

  void clear() {
    bytes[0] = 0;
    length = 0;
  }
  void append(char const *text, size_t n) {
    // One byte stays reserved for the terminator: with N at 64 and 60 characters held, room is 3.
    // The subtraction can't wrap as long as the buffer started zeroed or cleared, because length
    // then never passes N - 1.
    size_t const room = N - 1 - length;
    if (n > room) n = room;
    std::memcpy(bytes + length, text, n);
    length += n;
    bytes[length] = 0;
  }
  void append(char const *text) { append(text, std::strlen(text)); }
  void assign(char const *text, size_t n) {
    clear();
    append(text, n);
  }
  bool empty() const { return length == 0; }
  // Finds the word anywhere in the buffer, also inside a longer name: "InstanceCount" answers for
  // "Count" too.
  bool contains(char const *word) const { return std::strstr(bytes, word) != nullptr; }
};

// The values index Reader::selected, so kSelectors must stay last and equal the number of buffers.
enum Selector { kQDAlloc = 0, kCPPAlloc = 1, kKIVAlloc = 2, kKIV = 3, kSelectors = 4 };

// The working record of one reading.
struct Reader {
  int32_t state;
  _KivIOBuffer file;
  Text<kWords> logger;
  Text<kWords> debugger;
  Text<kWords> *diagnostics;  // the buffer the last selector chose, or null
  Text<kWords> allocatorKind;
  Text<kWords> externalModule;
  Text<kWords> externalFunction;
  Text<kAffinityText> affinity;
  Text<kWords> selected[kSelectors];
};

bool is(char const *name, char const *word) { return std::strcmp(name, word) == 0; }

int selectorOf(char const *name) {
  if (is(name, "QDAlloc")) return kQDAlloc;
  if (is(name, "CPPAlloc")) return kCPPAlloc;
  if (is(name, "KIVAlloc")) return kKIVAlloc;
  if (is(name, "KIV")) return kKIV;
  return -1;
}

// The separator after each name keeps neighbours apart, so the end of one and the start of the
// next can't form a word that contains would find.
void collect(Text<kWords> *words, char const *name) {
  if (words == nullptr) return;
  words->append(name);
  words->append(kSeparator);
}

// Fills the parse's buffer by reads of at most 32,000 bytes until it is full or a read fails.
long kivStartupOptionsRead(void *context, signed char *buffer, long offset, long count) {
  Reader *r = static_cast<Reader *>(context);
  long total = 0;
  while (total < count) {
    // A count of 70,000 becomes reads of 32,000, 32,000 and 6,000 when each is filled; a short
    // read just leads to another one, placed behind the bytes already gathered.
    long const want = count - total < kReadAtMost ? count - total : kReadAtMost;
    unsigned short got = 0;
    long const code =
        _KivIORead(&r->file, static_cast<unsigned short>(want), buffer + offset + total, &got);
    total += got;
    if (code != KIV_IO_OK || got == 0) break;
  }
  // Nothing read, whether at the end of the file or by a failure, answers -1; bytes gathered
  // before a later failure are still delivered.
  return total == 0 ? -1 : total;
}

void kivStartupOptionsOnStart(void *context, char const *name, char const **) {
  Reader *r = static_cast<Reader *>(context);
  switch (r->state) {
    case kTop:
      // Other names leave the state alone, so these sections are found at whatever depth they sit,
      // below a root element for instance.
      if (is(name, "MemoryManager"))
        r->state = kMemoryManager;
      else if (is(name, "Logger"))
        r->state = kLogger;
      else if (is(name, "Debugger"))
        r->state = kDebugger;
      else if (is(name, "General"))
        r->state = kGeneral;
      break;
    case kMemoryManager: {
      int const s = selectorOf(name);
      if (is(name, "Allocator")) {
        r->state = kAllocator;
      } else if (s >= 0) {
        r->diagnostics = &r->selected[s];
        r->state = kSelector;
      } else {
        r->diagnostics = nullptr;
      }
      break;
    }
    case kLogger:
      collect(&r->logger, name);
      break;
    case kAllocator:
      if (is(name, "KivNative") || is(name, "KivPooled")) {
        r->allocatorKind.assign(name, std::strlen(name));
      } else if (is(name, "External")) {
        r->allocatorKind.assign(name, std::strlen(name));
        r->state = kExternal;
      }
      break;
    case kExternal:
      if (is(name, "ModuleName"))
        r->state = kModuleName;
      else if (is(name, "InitializeFunctionName"))
        r->state = kInitializeFunctionName;
      break;
    case kDiagnostics:
      collect(r->diagnostics, name);
      break;
    case kSelector:
      if (is(name, "Diagnostics")) {
        // The marker makes the buffer non-empty but holds none of the words that diagnosticsWord
        // tests, so a Diagnostics element without children still gives 0.
        if (r->diagnostics != nullptr) r->diagnostics->append("(OptionsSpecified)");
        r->state = kDiagnostics;
      }
      break;
    case kDebugger:
      collect(&r->debugger, name);
      break;
    case kGeneral:
      if (is(name, "Processes")) r->state = kProcesses;
      break;
    default:  // the text states ignore element starts
      break;
  }
}

// A state is left only by the end of the element that entered it, and always to the state it was
// entered from. Ends of inner elements, such as a KivConsole inside Logger, therefore change
// nothing.
void kivStartupOptionsOnEnd(void *context, char const *name) {
  Reader *r = static_cast<Reader *>(context);
  switch (r->state) {
    case kMemoryManager:
      if (is(name, "MemoryManager")) r->state = kTop;
      break;
    case kLogger:
      if (is(name, "Logger")) r->state = kTop;
      break;
    case kAllocator:
      if (is(name, "Allocator")) r->state = kMemoryManager;
      break;
    case kExternal:
      if (is(name, "External")) r->state = kAllocator;
      break;
    case kModuleName:
      if (is(name, "ModuleName")) r->state = kExternal;
      break;
    case kInitializeFunctionName:
      if (is(name, "InitializeFunctionName")) r->state = kExternal;
      break;
    case kDiagnostics:
      if (is(name, "Diagnostics")) r->state = kSelector;
      break;
    case kSelector:
      if (selectorOf(name) >= 0) r->state = kMemoryManager;
      break;
    case kDebugger:
      if (is(name, "Debugger")) r->state = kTop;
      break;
    case kGeneral:
      if (is(name, "General")) r->state = kTop;
      break;
    case kProcesses:
      if (is(name, "Processes")) r->state = kGeneral;
      break;
    default:
      break;
  }
}

void kivStartupOptionsOnChars(void *context, char const *text, int length) {
  Reader *r = static_cast<Reader *>(context);
  // A length of zero or less empties the buffer; cast directly, a negative one would become a huge
  // size.
  size_t const n = length > 0 ? static_cast<size_t>(length) : 0;
  switch (r->state) {
    case kModuleName:
      r->externalModule.assign(text, n);
      break;
    case kInitializeFunctionName:
      r->externalFunction.assign(text, n);
      break;
    case kProcesses:
      r->affinity.assign(text, n);
      break;
    default:
      break;
  }
}

uint32_t diagnosticsWord(Text<kWords> const &words) {
  if (words.empty()) return 0;
  uint32_t bits = 0;
  if (words.contains("Count")) bits |= KIV_MEM_DIAG_COUNT;
  if (words.contains("Sizes")) bits |= KIV_MEM_DIAG_SIZES;
  if (words.contains("Stack")) bits |= KIV_MEM_DIAG_STACK;
  if (words.contains("Shift")) bits |= KIV_MEM_DIAG_SHIFT;
  if (words.contains("Check")) bits |= KIV_MEM_DIAG_CHECK;
  return bits;
}

// Words in the file override the caller's mode, which counts only when none were collected. The
// fallback 130 (128 + 2) is settled before KivEvent and KivDebugger are added, so "KivEvent|"
// alone gives 146, not 16, while "KivConsole|NoBlock|" gives 132.
uint32_t loggerMode(Text<kWords> const &words, long callersMode) {
  if (words.empty()) return callersMode != 0 ? static_cast<uint32_t>(callersMode) : 130u;
  uint32_t mode = 0;
  if (words.contains("KivGUI")) mode |= 1;
  if (words.contains("KivConsole")) mode |= 4;
  if (words.contains("KivNone")) mode |= 2;
  if (mode == 0) mode = 130;
  if (words.contains("KivEvent")) mode |= 16;
  if (words.contains("KivDebugger")) mode |= 32;
  if (words.contains("NoBlock")) mode |= 128;
  return mode;
}

// Leading blanks, an optional sign and decimal digits, up to the first other character; a
// negative number wraps ("-1" sets every bit); no digits, or a number beyond 64 bits, gives 0.
uint64_t kivStartupAffinityValue(char const *text) {
  char const *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    uint64_t const digit = static_cast<uint64_t>(*p - '0');
    // Tests before multiplying, as the product itself could wrap unnoticed. With
    // 1844674407370955161 held, a next digit 5 reaches exactly UINT64_MAX and passes; a 6 lowers
    // the limit to 1844674407370955160 and answers 0.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return negative ? 0 - value : value;
}

}  // namespace

void kivReadStartupOptions(long, long loggerModeWord, uint64_t *affinity, char const *name) {
  // Before the library's allocator runs: the C heap.
  Reader *r = static_cast<Reader *>(std::calloc(1, sizeof(Reader)));
  // The zeroed memory makes each text buffer a valid empty string and the diagnostics pointer
  // null. If the allocation fails, the reading is skipped and the steps below use their defaults.
  if (r != nullptr) {
    r->state = kTop;
    char path[KIV_IO_PATH_MAX];
    if (KivConfiguration::getStartupConfigPath(name, path, KIV_IO_PATH_MAX) != 0 &&
        _KivIOOpen(path, KIV_IO_MODE_READ_ONLY, 4096, &r->file) == KIV_IO_OK) {
      // Words collected before the parse stops are used below, even if it stops early.
      kivSaxParse(r, &kivStartupOptionsRead, &kivStartupOptionsOnStart, &kivStartupOptionsOnEnd,
                  &kivStartupOptionsOnChars);
      _KivIOClose(&r->file);
    }
  }
  // Stands in for the buffers when there is no Reader; as an lvalue it lets the conditionals below
  // choose a buffer without copying it.
  static Text<kWords> const none{{0}, 0};
  kivMemSetOption(KIV_MEM_OPTION_QDALLOC, diagnosticsWord(r ? r->selected[kQDAlloc] : none));
  kivMemSetOption(KIV_MEM_OPTION_CPPALLOC, diagnosticsWord(r ? r->selected[kCPPAlloc] : none));
  kivMemSetOption(KIV_MEM_OPTION_KIVALLOC, diagnosticsWord(r ? r->selected[kKIVAlloc] : none));
  kivMemSetOption(KIV_MEM_OPTION_KIV, r != nullptr && r->selected[kKIV].contains("InstanceCount"));
  // Relaxed order makes the store of the word itself atomic but orders no other write for threads
  // that read it.
  __atomic_store_n(&gKivLoggerMode, loggerMode(r ? r->logger : none, loggerModeWord),
                   __ATOMIC_RELAXED);
  kivInstanceSetNameTable(r != nullptr && r->debugger.contains("NameTable"));
  // The mask is only reported to the caller here, not applied; 0 stands for no Processes text.
  uint64_t const mask =
      r != nullptr && !r->affinity.empty() ? kivStartupAffinityValue(r->affinity.bytes) : 0;
  if (affinity != nullptr) *affinity = mask;
  std::free(r);
  // Comes last, so that whatever was counted before or during the reading is dropped and the
  // counters start from zero.
  gKivMallocCount = 0;
  gKivFreeCount = 0;
  gKivTotalMallocSize = 0;
  gKivTotalFreeSize = 0;
}
