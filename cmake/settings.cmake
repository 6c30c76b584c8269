# Deployment settings: compiled into the program, which has no command line and no configuration file.
set(ORVO_CATALOGUE_URL "https://download.corvane.example/downloads/xml/compoment.xml"
    CACHE STRING "Primary catalogue address")
set(ORVO_CATALOGUE_FALLBACK_URL "https://mirror.corvane.example/open/qrx/xml/compoment.xml"
    CACHE STRING "Fallback catalogue address")
set(ORVO_REPORT_URL "https://report.corvane.example/report/clientreport?retflag=json"
    CACHE STRING "HTTPS report endpoint with its query")
set(ORVO_REPORT_HOST "dr.corvane.example" CACHE STRING "Host the report component delivers to")
set(ORVO_REPORT_PORT "443" CACHE STRING "TCP port of the report host")
set(ORVO_REPORT_FALLBACK_ADDRESSES "127.0.0.2;127.0.0.3"
    CACHE STRING "The report component's two fixed IPv4 fallbacks, ';'-separated")
set(ORVO_REPORT_TEA_KEY "Kelvara#Rpt2026!" CACHE STRING "The report component's 16-character TEA key")
option(ORVO_INSECURE_TLS "Accept any server certificate (restores the old, unsafe behaviour)" OFF)

string(LENGTH "${ORVO_REPORT_TEA_KEY}" _orvo_key_length)
if(NOT _orvo_key_length EQUAL 16)
  message(FATAL_ERROR "ORVO_REPORT_TEA_KEY must be exactly 16 characters")
endif()
if(NOT ORVO_REPORT_PORT MATCHES "^[0-9]+$" OR ORVO_REPORT_PORT GREATER 65535 OR ORVO_REPORT_PORT EQUAL 0)
  message(FATAL_ERROR "ORVO_REPORT_PORT must be a TCP port number")
endif()
# A list in CMake uses ';' too: keep the text as given for the header.
string(REPLACE ";" "\\;" _orvo_fallbacks_escaped "${ORVO_REPORT_FALLBACK_ADDRESSES}")
if(ORVO_INSECURE_TLS)
  set(ORVO_INSECURE_TLS_VALUE 1)
else()
  set(ORVO_INSECURE_TLS_VALUE 0)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvo_settings.h.in ${CMAKE_BINARY_DIR}/generated/settings/orvo_settings.h @ONLY)
