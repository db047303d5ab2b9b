#include <cstddef>
#include <new>
#include <vector>

// A reserve of memory, given back when an allocation fails, so that the
// program can still report the shortage; from then on the framework
// refuses new views (TProgram::lowMemory).
namespace {
const size_t reserveSize = 64 * 1024;
char* reserve = nullptr;
bool reserveUsed = false;

void releaseReserve() {
    if (reserve) {
        delete[] reserve;
        reserve = nullptr;
        reserveUsed = true;
    } else {
        std::set_new_handler(nullptr);
        throw std::bad_alloc();
    }
}

struct ReserveInit {
    ReserveInit() {
        reserve = new char[reserveSize];
        std::set_new_handler(releaseReserve);
    }
} reserveInit;
} // namespace

namespace tvinternal {
bool memoryReserveUsed() {
    return reserveUsed;
}
void setMemoryReserveUsed(bool used) {
    reserveUsed = used;
}
} // namespace tvinternal
