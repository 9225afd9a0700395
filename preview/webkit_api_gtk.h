// WebKitGTK opened at run time: the functions the preview view calls.
#pragma once

#include <webkit/webkit.h>

namespace qz {

// Declared by WebKitGTK's own headers, so each pointer has the function's
// exact type. GObject's cast macros call the library's *_get_type functions
// and so are not used with these types: plain casts stand in for them.
#define QZ_WEBKIT_FUNCTIONS(X)                                                                                         \
    X(webkit_web_view_get_type)                                                                                        \
    X(webkit_network_session_new_ephemeral)                                                                            \
    X(webkit_website_policies_new_with_policies)                                                                       \
    X(webkit_web_context_get_default)                                                                                  \
    X(webkit_web_context_register_uri_scheme)                                                                          \
    X(webkit_web_context_set_preferred_languages)                                                                      \
    X(webkit_web_context_get_security_manager)                                                                         \
    X(webkit_security_manager_register_uri_scheme_as_secure)                                                           \
    X(webkit_security_manager_register_uri_scheme_as_cors_enabled)                                                     \
    X(webkit_web_view_get_settings)                                                                                    \
    X(webkit_web_view_load_uri)                                                                                        \
    X(webkit_web_view_evaluate_javascript)                                                                             \
    X(webkit_user_content_manager_register_script_message_handler)                                                     \
    X(webkit_uri_scheme_request_get_uri)                                                                               \
    X(webkit_uri_scheme_request_get_web_view)                                                                          \
    X(webkit_uri_scheme_request_finish_with_response)                                                                  \
    X(webkit_uri_scheme_request_finish_error)                                                                          \
    X(webkit_uri_scheme_response_new)                                                                                  \
    X(webkit_uri_scheme_response_set_status)                                                                           \
    X(webkit_uri_scheme_response_set_content_type)                                                                     \
    X(webkit_uri_scheme_response_set_http_headers)                                                                     \
    X(webkit_navigation_policy_decision_get_navigation_action)                                                         \
    X(webkit_navigation_action_get_request)                                                                            \
    X(webkit_uri_request_get_uri)                                                                                      \
    X(webkit_policy_decision_ignore)                                                                                   \
    X(webkit_policy_decision_use)                                                                                      \
    X(jsc_value_to_string)                                                                                             \
    X(soup_message_headers_new)                                                                                        \
    X(soup_message_headers_append)

struct WebKitApi {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names a function and a member, no expression
#define QZ_WEBKIT_MEMBER(name) decltype(&::name) name = nullptr;
    QZ_WEBKIT_FUNCTIONS(QZ_WEBKIT_MEMBER)
#undef QZ_WEBKIT_MEMBER
};

// The library's functions, bound at the first call; null when the library or
// any of them is missing. The library stays to the end of the process: the
// types it registered outlive any handle to it.
const WebKitApi* webkit_api();

}  // namespace qz
