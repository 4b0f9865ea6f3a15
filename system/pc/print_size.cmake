# Prints the size of the image named by IMAGE.
file(SIZE ${IMAGE} size)
get_filename_component(name ${IMAGE} NAME)
message(STATUS "${name}: ${size} bytes")
