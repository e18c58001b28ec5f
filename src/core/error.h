#pragma once

#include <stdexcept>
#include <string>

namespace tower {

// Bad input from outside (a file, a typed setting, a selection, a session):
// the message names the file, line, image index or field. A run that meets
// one ends cleanly with the message; rows already written stay.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown out of a host's processEvents() once the user has closed the main
// window or pressed "Stop Fitting": the run unwinds without writing a row.
struct RunStopped {};

}  // namespace tower
