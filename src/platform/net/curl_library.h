#pragma once
// libcurl, opened by the first request instead of at start-up: every outside address is empty by
// default, so most runs never send one, and curl with its TLS, Kerberos, LDAP and SSH libraries is
// some 27 shared objects and 7 MB resident. The calls of this folder go through the pointers below
// (a file says `using namespace curl;`), which Open fills.
#include <curl/curl.h>

#include <string>

namespace td::curl {

#define TD_CURL_FUNCTIONS(X)    \
    X(curl_easy_cleanup)        \
    X(curl_easy_getinfo)        \
    X(curl_easy_init)           \
    X(curl_easy_setopt)         \
    X(curl_easy_strerror)       \
    X(curl_global_init)         \
    X(curl_multi_add_handle)    \
    X(curl_multi_cleanup)       \
    X(curl_multi_info_read)     \
    X(curl_multi_init)          \
    X(curl_multi_perform)       \
    X(curl_multi_poll)          \
    X(curl_multi_remove_handle) \
    X(curl_multi_wakeup)        \
    X(curl_slist_append)        \
    X(curl_slist_free_all)

#define TD_CURL_POINTER(name) inline decltype(&::name) name = nullptr;
TD_CURL_FUNCTIONS(TD_CURL_POINTER)
#undef TD_CURL_POINTER

// Opens the library and runs its global set-up once (any thread). False with the reason when it
// cannot be opened; the pointers are then unusable and every request fails with that reason.
bool Open(std::string& error);

}  // namespace td::curl
