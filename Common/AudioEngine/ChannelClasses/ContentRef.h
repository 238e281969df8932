#pragma once

#include <string>

namespace data {
class Object;
}

// Library references of the live sound setup are object URIs of the content database; these resolve them
// in the calling thread's context.
namespace contentref {

// The object for the URI, or null for an empty URI, no open database or a row that no longer exists.
data::Object* resolve(const std::string& uri);

// The object only when it is of the expected class.
template <class T> T* resolveAs(const std::string& uri)
{
    return dynamic_cast<T*>(resolve(uri));
}

// The URI of an object, "" for null.
std::string uriOf(const data::Object* object);

} // namespace contentref
