#include <cstdio>

int main(int, char**) {
    std::puts("OK");
    return 0;
}
