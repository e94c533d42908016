// The product version every delivered program carries: the Windows version
// resources, the macOS launcher's messages and its app bundle's Info.plist
// (scripts/make_app_bundle.py reads the numbers here). Plain macros, so that
// the resource scripts can include it as well.
#ifndef LAUNCHER_PRODUCT_VERSION_H
#define LAUNCHER_PRODUCT_VERSION_H

#define PRODUCT_VERSION_MAJOR 27
#define PRODUCT_VERSION_MINOR 0
#define PRODUCT_VERSION_PATCH 0

// The major number as text: what messages name after the product.
#define PRODUCT_VERSION_TEXT_OF_(number) #number
#define PRODUCT_VERSION_TEXT_OF(number) PRODUCT_VERSION_TEXT_OF_(number)
#define PRODUCT_VERSION_TEXT PRODUCT_VERSION_TEXT_OF(PRODUCT_VERSION_MAJOR)

// The maker's copyright line, as the app bundle's Info.plist shows it
// (NSHumanReadableCopyright, in the Finder's Get Info).
#define PRODUCT_COPYRIGHT_TEXT "Copyright 2027 Mavro. All rights reserved."

// The launchers' own version, apart from the product's: the Windows programs'
// file version, what they print and log, and what Java and Adoptium are told.
#define LAUNCHER_VERSION_TEXT "1.0"

#endif
