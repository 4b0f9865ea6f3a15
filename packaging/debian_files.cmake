# Run by CPack on its staging tree before it builds the Debian package: adds
# what Debian asks of a package and make install does without, and refuses
# a package without BRAMTOK.COM.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

if(NOT EXISTS "${root}/${CPACK_BRAMTOK_COM}")
  message(FATAL_ERROR
    "The Debian package carries BRAMTOK.COM, which this build left out: it "
    "needs a GCC with 16-bit code generation (set BRAMTOK_COM_CXX to one).")
endif()

# Debian's manual pages and changelogs are gzip'ed at the highest level
# without a name or a time in the header, so that the package is the same
# from one build to the next.
function(gzip_to source target)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${target}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(man_page "${root}/${CPACK_BRAMTOK_MAN_PAGE}")
gzip_to("${man_page}" "${man_page}.gz")
file(REMOVE "${man_page}")

# A version with a Debian revision (-1) is not a native package's: its
# changelog is changelog.Debian.gz.
set(docdir "${root}/${CPACK_BRAMTOK_DOCDIR}")
file(MAKE_DIRECTORY "${docdir}")
gzip_to("${CPACK_BRAMTOK_CHANGELOG}" "${docdir}/changelog.Debian.gz")
file(COPY_FILE "${CPACK_BRAMTOK_COPYRIGHT}" "${docdir}/copyright")
file(CHMOD "${docdir}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
