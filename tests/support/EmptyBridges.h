// Calls every bridge of a class's list on a target that must give the empty
// result (no target, a real object of another class, a caller's handle of
// another class), with default arguments, and checks that it does:
//   KivBridgeToObject *target = nullptr;
//   KivObject_BRIDGES(EMPTY_CHECK, KivObject_CLASS)
// The macro names a local variable `target`.
#ifndef KIV_TEST_EMPTY_BRIDGES_H
#define KIV_TEST_EMPTY_BRIDGES_H

#include <KivObject.h>
#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>

namespace kivtest {

template <class T>
bool isEmptyResult(T const &value) {
  if constexpr (std::is_base_of<KivObject, T>::value)
    return value == 0;
  else
    return value == T();
}

template <class Ret, class... Args>
bool callsEmpty(Ret (*bridge)(KivBridgeToObject *, Args...), KivBridgeToObject *target) {
  std::tuple<std::decay_t<Args>...> args{};
  if constexpr (std::is_void<Ret>::value) {
    std::apply([&](auto &...a) { bridge(target, a...); }, args);
    return true;
  } else {
    return std::apply([&](auto &...a) { return isEmptyResult(bridge(target, a...)); }, args);
  }
}

}  // namespace kivtest

#define EMPTY_CHECK(C, Ret, name, params, args)                                                \
  EXPECT_TRUE(kivtest::callsEmpty(                                                             \
      static_cast<Ret(*) KIV_PREPEND(KivBridgeToObject *, params)>(&KIV_BRIDGE_NAME(C, name)), \
      target))                                                                                 \
      << #name " " #params;

#endif
