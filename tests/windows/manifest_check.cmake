# Each .exe carries its manifest: a resource 1 of type 24 (RT_MANIFEST),
# with the UTF-8 code page, long paths, the supported systems and asInvoker.
#   cmake -DWINDRES=... -DEXES="a.exe;b.exe" -P manifest_check.cmake
foreach(exe ${EXES})
  execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${exe} OUTPUT_VARIABLE rc RESULT_VARIABLE failed)
  if(failed OR NOT rc MATCHES "\n1 24 /\\* RT_MANIFEST \\*/")
    message(FATAL_ERROR "${exe}: no manifest resource")
  endif()
  file(STRINGS ${exe} lines REGEX "activeCodePage|longPathAware|supportedOS|requestedExecutionLevel")
  list(JOIN lines "\n" found)
  foreach(want ">UTF-8</activeCodePage>" ">true</longPathAware>" "level=\"asInvoker\""
          "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")
    string(FIND "${found}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${exe}: the manifest lacks ${want}")
    endif()
  endforeach()
  message(STATUS "${exe}: manifest embedded")
endforeach()
