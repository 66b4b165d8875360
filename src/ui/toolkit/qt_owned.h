#pragma once
// Qt owns most of its objects through a parent, a layout or its event queue. This
// names the hand-over: the object is created for Qt, and the pointer returned is a
// non-owning handle. Use it only where a Qt owner takes the object at once.

#include <memory>
#include <utility>

namespace qel::ui {

template <class T, class... Args>
T* qtOwned(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...).release();
}

}  // namespace qel::ui
