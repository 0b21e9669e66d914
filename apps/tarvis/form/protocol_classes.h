// The stored properties of the text file transfer's component, so that forms can hold it.
#pragma once

// Registers TApdProtocol with the form reader; calling it again does nothing.
void RegisterProtocolClasses();
