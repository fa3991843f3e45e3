// Resource id offsets of the test module's translations, found by its script through an
// include folder.
#pragma once

#define LANG_DE_OFFSET 2000
