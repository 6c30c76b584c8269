# cmake -DCOMPONENT=<built dr.dll> -DCOPY=<copy to embed> -DHEADER=<digest header> -P embed_report_component.cmake
# The digest is taken from the copy itself, after copying: whatever the resource embeds is what it names.
get_filename_component(folder ${COPY} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${COMPONENT} ${COPY})
file(MD5 ${COPY} digest)
file(WRITE ${HEADER} "// Generated from the embedded report component when the program is built; do not edit.
#pragma once

// The MD5 of the component in the program's resources: the only copy on disk the program loads.
#define ORVO_REPORT_DLL_MD5 L\"${digest}\"
")
