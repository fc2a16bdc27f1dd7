#pragma once

namespace zelio {

// Root of the framework's class tree.
class Object {
 public:
  Object() = default;
  virtual ~Object() = default;
};

}  // namespace zelio
