// ze6173app: options, data folder, the board, then the instrument.
#include <cstdio>

int main(int, char**)
{
    std::fprintf(stderr, "ze6173app: nothing to start yet\n");
    return 0;
}
