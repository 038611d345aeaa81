// URLs: setURL and every getter over eight texts, beside a hand-written
// std::string_view split into the same std::string parts.
#include <Kiv.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivURL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Built on the first call and shared by both benchmarks. The last text is 26 characters of prefix
// and 173 of 'q', 199 in all.
std::vector<std::string> const &texts() {
  static std::vector<std::string> const t = {
      "xyz://h:81/a/b;p?q#r",
      "xyz://h/a",
      "xyz://h:81",
      "/a/b?q",
      "a/b",
      "mailto:someone#x",
      "xyz://u:pw@h:81/a",
      "http://example.org/search?" + std::string(200 - 27, 'q'),
  };
  return t;
}

struct Parts {
  std::string protocol, host, path, params, query, ref, userInfo, authority;
  long port = 0;
};

// The same split on a string_view (ASCII texts, no white space to take out).
void splitView(std::string_view t, Parts &p) {
  p = Parts();
  // The fragment goes first, so that a '/', '?' or ':' behind the '#' can't take part in the later
  // splits.
  size_t const hash = t.find('#');
  if (hash != std::string_view::npos) {
    p.ref = std::string(t.substr(hash + 1));
    t = t.substr(0, hash);
  }
  size_t const space = t.find(' ');
  if (space != std::string_view::npos) t = t.substr(0, space);
  size_t const stop = t.find_first_of("/?:");
  if (stop != std::string_view::npos && t[stop] == ':') {
    p.protocol = std::string(t.substr(0, stop));
    t = t.substr(stop + 1);
  }
  if (t.empty() || t[0] != '/') {
    // A rest without a leading slash becomes the ref as a whole and replaces a fragment found
    // above: "mailto:someone#x" ends with ref "someone", not "x".
    p.ref = std::string(t);
    return;
  }
  std::string_view path;
  if (t.size() > 1 && t[1] == '/') {
    std::string_view auth = t.substr(2);
    size_t const slash = auth.find('/');
    std::string_view const a = auth.substr(0, slash);
    size_t const at = a.rfind('@');
    // The user part must go before the host is looked for, or its colon would end the host. For
    // "u:pw@h:81/a" userInfo is "u:pw", authority "u:pw@h:81" and auth becomes "h:81/a"; without
    // an '@' both fields stay empty.
    if (at != std::string_view::npos) {
      p.userInfo = std::string(a.substr(0, at));
      p.authority = std::string(a);
      auth = auth.substr(at + 1);
    }
    size_t const end = auth.find_first_of(":/");
    p.host = std::string(auth.substr(0, end));
    if (end != std::string_view::npos && auth[end] == ':') {
      std::string_view rest = auth.substr(end + 1);
      size_t const s2 = rest.find('/');
      long port = 0;
      for (char c : rest.substr(0, s2)) {
        if (c < '0' || c > '9') break;
        port = port * 10 + (c - '0');
      }
      p.port = port <= 65535 ? port : 0;
      path = s2 == std::string_view::npos ? std::string_view() : rest.substr(s2 + 1);
    } else {
      path = end == std::string_view::npos ? std::string_view() : auth.substr(end + 1);
    }
  } else {
    path = t.substr(1);
  }
  size_t const semi = path.find(';');
  // tail is the whole path when there is no ';', so q is then a valid index into path as well.
  // "a/b;p?q" gives path "a/b", params "p" and query "q".
  std::string_view const tail = semi != std::string_view::npos ? path.substr(semi + 1) : path;
  size_t const q = tail.find('?');
  if (q != std::string_view::npos) p.query = std::string(tail.substr(q + 1));
  if (semi != std::string_view::npos) {
    p.params = std::string(tail.substr(0, q));
    path = path.substr(0, semi);
  } else if (q != std::string_view::npos) {
    path = path.substr(0, q);
  }
  p.path = std::string(path);
}

void BM_KivURL(benchmark::State &state) {
  Kiv::init(0, 0);
  std::vector<KivString> strings;
  for (std::string const &t : texts()) strings.emplace_back(t.c_str());
  KivURL url(KivFactory::getObjectStatic(kivClassURL, 0L));
  for (auto _ : state) {
    for (KivString const &s : strings) {
      url.setURL(s);
      benchmark::DoNotOptimize(url.getProtocol());
      benchmark::DoNotOptimize(url.getHost());
      benchmark::DoNotOptimize(url.getPort());
      benchmark::DoNotOptimize(url.getPath());
      benchmark::DoNotOptimize(url.getParams());
      benchmark::DoNotOptimize(url.getQuery());
      benchmark::DoNotOptimize(url.getRef());
      benchmark::DoNotOptimize(url.getUserInfo());
      benchmark::DoNotOptimize(url.getAuthority());
    }
  }
  // Rate and invert together give seconds per URL, which the console prints with an SI prefix, so
  // 250 nanoseconds show as 250n.
  state.counters["ns_per_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * texts().size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // These handles would otherwise live until the function returns, after Kiv::destroy, so they let
  // go of their objects first.
  url = KivURL();
  strings.clear();
  Kiv::destroy();
}
BENCHMARK(BM_KivURL);

void BM_StringViewSplit(benchmark::State &state) {
  Parts p;
  for (auto _ : state) {
    for (std::string const &t : texts()) {
      splitView(t, p);
      benchmark::DoNotOptimize(p);
    }
  }
  state.counters["ns_per_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * texts().size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StringViewSplit);

}  // namespace

BENCHMARK_MAIN();
