// The stored properties of the classic terminal component, so that forms can hold it.
#pragma once

// Registers TApdTerminal with the form reader; calling it again does nothing.
void RegisterTerminalClasses();
