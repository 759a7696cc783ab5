# SPDX-License-Identifier: MIT
# zindrel_add_version_block(target): gives an executable the project's version
# block, a VS_VERSIONINFO made at build time from about/VersionInfo.txt and the
# version of project(), in its ".zindrel_version" section. The generator and
# the object that holds the block are defined in about/CMakeLists.txt.
function(zindrel_add_version_block target)
  # Linking an object library puts its object into the executable itself, so
  # no archive member can be dropped; the section is marked to be retained.
  target_link_libraries(${target} PRIVATE zindrel_version_block)
endfunction()
