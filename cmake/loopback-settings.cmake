# Deployment settings for test, benchmark and demo trees: the catalogue and every report go to local
# services on the loopback interface, on fixed ports the local test servers listen on (a build's port is
# compiled in).
#
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -C cmake/loopback-settings.cmake
#
# FORCE: an existing tree configured with the defaults is switched over too.
set(ORVO_REPORT_HOST "127.0.0.1" CACHE STRING "Host the report component delivers to" FORCE)
set(ORVO_REPORT_PORT "43817" CACHE STRING "TCP port of the report host" FORCE)
set(ORVO_REPORT_URL "https://127.0.0.1:43818/report/clientreport?retflag=json"
    CACHE STRING "HTTPS report endpoint with its query" FORCE)
# The catalogue on the fixed ports of tests/servers/catalogue_server.py (the installer window's tests and
# the demo serve the sample catalogue there).
set(ORVO_CATALOGUE_URL "https://127.0.0.1:47443/downloads/xml/compoment.xml"
    CACHE STRING "Primary catalogue address" FORCE)
set(ORVO_CATALOGUE_FALLBACK_URL "https://127.0.0.1:47444/open/qrx/xml/compoment.xml"
    CACHE STRING "Fallback catalogue address" FORCE)
