// placeholder until the code lands
