// SPDX-License-Identifier: MIT
// The lint's parse handed to a caller's handlers as well
// (params_lint_observed): each event as params_parse() would give it, from the
// C++ event that the lint records.
#ifndef PARAMS_LINT_ENGINE_EVENT_TEE_H
#define PARAMS_LINT_ENGINE_EVENT_TEE_H

#include "params/params.h"
#include "params/params.hpp"

namespace params {
namespace lint_engine {

// Each hands its event to the matching handler of `to`, when `to` and
// that handler are set. The views in the events point into the parse's
// own NUL-terminated strings, which the handlers get as they are.
void TellSection(const params_options *to, const section &s);
void TellParameter(const params_options *to, const parameter &p);
void TellMessage(const params_options *to, const message &m);
void TellFile(const params_options *to, const file_event &e);

} // namespace lint_engine
} // namespace params

#endif // PARAMS_LINT_ENGINE_EVENT_TEE_H
