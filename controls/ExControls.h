#pragma once
// Registration of the whole control set for form texts.

// Registers the grid, the edits, the data-aware edits and the integer radio group (once).
void RegisterExControlClasses();
