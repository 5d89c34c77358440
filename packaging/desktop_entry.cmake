# Part of the install (packaging/CMakeLists.txt): writes the desktop entry from kv_entry_template
# with Exec naming the program kv_program_path under this install's prefix, and installs it into
# share/applications (under DESTDIR where one is set, as every installed file). A prefix given
# relative is taken from the folder the install runs in, as the install's own files are.
get_filename_component(kv_exec "${CMAKE_INSTALL_PREFIX}/${kv_program_path}" ABSOLUTE)
# Exec's own syntax: "%" introduces a field code; a path with characters other than these is
# quoted, with '"', '`', '$' and '\' escaped inside the quotes, and every '\' doubled again by the
# escaping of the entry's values.
string(REPLACE "%" "%%" kv_exec "${kv_exec}")
if(kv_exec MATCHES "[^-A-Za-z0-9_/.+,:=@%]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" kv_exec "${kv_exec}")
  string(REPLACE "\\" "\\\\" kv_exec "${kv_exec}")
  set(kv_exec "\"${kv_exec}\"")
endif()
# Written beside the template for the while of the install, in a folder of its own for each
# destination, so that installs to several places at once never share a file.
get_filename_component(kv_entry_dir "${kv_entry_template}" DIRECTORY)
get_filename_component(kv_entry_name "${kv_entry_template}" NAME_WLE)
string(MD5 kv_destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(kv_entry_dir "${kv_entry_dir}/desktop-entry-${kv_destination}")
configure_file("${kv_entry_template}" "${kv_entry_dir}/${kv_entry_name}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${kv_entry_dir}/${kv_entry_name}")
file(REMOVE_RECURSE "${kv_entry_dir}")
