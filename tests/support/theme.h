// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace TestSupport {

// The program's style sheet on the whole application, as main() sets it, so widgets under
// test have the sizes, colours and images the user sees.
void applyTheme();

} // namespace TestSupport
