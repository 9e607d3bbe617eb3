# corvane_windows_resource_script(<out-var>): writes the program's resource script (icon "IDI_ICON1", version
# information from CORVANE_PRODUCT_VERSION, manifest) into the build folder and returns its path.
# Used by host/CMakeLists.txt on Windows and by scripts/windows-check.sh (cmake -P) for the cross build.
function(corvane_windows_resource_script out_var)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  string(REPLACE "+" "." numeric "${CORVANE_PRODUCT_VERSION}")
  string(REPLACE "." "," CORVANE_VERSION_COMMAS "${numeric}")
  set(CORVANE_ICON_PATH ${dir}/corvane-pos.ico)
  set(CORVANE_MANIFEST_PATH ${dir}/corvane-pos.manifest)
  set(out ${CORVANE_RESOURCE_OUTPUT_DIR}/corvane-pos.rc)
  configure_file(${dir}/corvane-pos.rc.in ${out} @ONLY)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# Script mode: cmake -DCORVANE_PRODUCT_VERSION=... -DCORVANE_RESOURCE_OUTPUT_DIR=... -P resources.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  corvane_windows_resource_script(rc)
  message(STATUS "${rc}")
endif()
