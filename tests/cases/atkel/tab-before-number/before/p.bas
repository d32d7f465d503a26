10 end
	20 end
