#pragma once
// Shared ownership of interface objects (images, views): the layer's stand-in for reference counting.
#include <memory>

namespace ui {

template <class T> using Ref = std::shared_ptr<T>;

} // namespace ui
