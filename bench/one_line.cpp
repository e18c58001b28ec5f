// The smallest C++ program that prints one line: what starting tower-batch
// is compared with.
#include <iostream>

int main() {
    std::cout << "one-line 1.0\n";
}
