# What `cmake --install` puts where (GNUInstallDirs), and the Debian package tools/package makes of it.
include(GNUInstallDirs)
install(TARGETS avgcolor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
