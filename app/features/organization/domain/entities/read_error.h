#pragma once
// The failure of an entity reader: a stored value of the wrong kind, or a required key missing. It fails
// the read of the one document and, with it, any list being read.

#include <stdexcept>
#include <string>

class EntityReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
