/* A native function in C, compiled without unwind tables for C++
   exceptions: it calls back twice and adds the results. A C++ exception
   that crossed its frame would end the process. */
int zor_test_call_back_twice(int (*callback)(void*), void* context) {
    int first = callback(context);
    int second = callback(context);
    return first + second;
}
