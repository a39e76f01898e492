// COM objects given back by the program.
#include "interop/com/com_object.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void ComRelease(StdArgs& call) {
    ReleaseComObject(call.Pointer(0));
}

const StdEntry kCom[] = {
    ZOR_STD_ROW("ComRelease", "p", '-', ComRelease),
};

} // namespace

StdFamily ComFunctions() {
    return Family(kCom);
}

} // namespace zor
